#pragma once
// The program's version ("0.1.0"), from CMake's project(VERSION) - the one place it is written.
// plq --version, the editor's about window and the Debian package all show this text.
const char* ProgramVersion();
