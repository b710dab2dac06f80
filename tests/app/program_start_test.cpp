// The built editor started as a user starts it, in an environment of the test's choosing:
// --version and --help answer without a display, and a missing display ends it with a line that
// says so and the status 1, not with the abort of Qt's platform plugin.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/project_version.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

struct SRun {
    int status = -1;  // the exit status; -1 when a signal ended the program
    int signal = 0;
    std::string out, err;
};

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Runs the built pelmora with `args` and nothing but `environment`.
SRun RunEditor(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    const std::string program = std::string(PELMORA_BINARY_DIR) + "/app/pelmora";
    EXPECT_TRUE(std::filesystem::exists(program)) << program;
    TempDir dir;
    const std::string out = dir.file("out"), err = dir.file("err");
    std::vector<char*> argv = {const_cast<char*>("pelmora")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(100);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(101);
    }
    SRun run;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "cannot run " << program;
        return run;
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

TEST(ProgramStart, VersionAndHelpAnswerWithoutADisplay) {
    const SRun version = RunEditor({"--version"}, {});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "pelmora " + ProjectVersion() + "\n");
    EXPECT_EQ(version.err, "");

    for (const char* option : {"--help", "-h"}) {
        const SRun help = RunEditor({option}, {});
        EXPECT_EQ(help.status, 0) << option << ": " << help.err;
        EXPECT_EQ(help.out.rfind("Usage: pelmora [ARCHIVE]\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
    // Also after an archive's name, and whatever display the environment names.
    const SRun late = RunEditor({"walls.plq", "--version"}, {"DISPLAY=:987"});
    EXPECT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(late.out, "pelmora " + ProjectVersion() + "\n");
}

TEST(ProgramStart, NoDisplayEndsWithAReasonAndStatus1) {
    TempDir dir;
    const std::string archive = dir.file("a.plq");
    WriteBytes(archive, {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    struct SCase {
        std::vector<std::string> args, environment;
        std::string says;
    };
    const SCase cases[] = {
        {{}, {}, "pelmora: no display found"},
        {{archive}, {"HOME=" + dir.path().string()}, "pelmora: no display found"},
        // A display that is named but not there: Qt's platform plugin fails to start.
        {{}, {"DISPLAY=:987"}, "pelmora: the display could not be opened (DISPLAY=:987)"},
        {{archive}, {"QT_QPA_PLATFORM=nosuchplatform"}, "the display could not be opened (QT_QPA_PLATFORM=nosuchplatform)"},
    };
    for (const SCase& c : cases) {
        const SRun run = RunEditor(c.args, c.environment);
        EXPECT_EQ(run.signal, 0) << c.says;
        EXPECT_EQ(run.status, 1) << c.says << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
