#pragma once
// The alpha companion of an imported picture: a bitmap beside it whose name is the picture's
// path without its last 4 characters, then ".alpha.", then the picture's extension
// (wall.bmp -> wall.alpha.bmp; with a 4-letter extension wall.jpeg -> wall..alpha.jpeg).
// It is always read as a bitmap, whatever its extension says.
#include <string>

#include "model/image.h"

std::string AlphaCompanionPath(const std::string& picturePath, const std::string& extension);

// Reads the companion of `picturePath` if a file lies at its path: the companion's buffer
// (caller owns it), or null. When the file exists but is no readable bitmap, `failure` gets the
// user's message "Secondary File could not be loaded (<BmpErrorText>):\n<companion path>"; it is
// left empty when there simply is no companion.
CImage* LoadAlphaCompanion(const std::string& picturePath, const std::string& extension,
                           std::string& failure);
