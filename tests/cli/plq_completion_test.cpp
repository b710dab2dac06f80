// The bash completion of dist/completion/plq, run by bash against the built plq: textures where a
// command takes a texture, folders (each ending in "/") where it takes a folder. The few helpers
// the script borrows from the bash-completion package are stood in for, so the test needs only
// bash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cli/plq.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// The script gets the completion file as its first argument and the words after "plq" as the rest.
// COMP_WORDS starts with "plq" itself, so the index of its last entry is the word being completed:
// rm, the archive and an empty word make four entries and COMP_CWORD 3. _filedir puts a visible
// "<files>" in the reply, so a command that falls back to file names shows up in a comparison.
// With no completions printf still prints one empty line, which complete() drops.
constexpr const char* Driver = R"(
_init_completion() {
    words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}
}
_filedir() { COMPREPLY+=("<files>"); }
source "$1"
shift
COMP_WORDS=(plq "$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_plq
printf '%s\n' "${COMPREPLY[@]}"
)";

// A quote inside the word closes the quoted part, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. An empty word becomes '', which the shell keeps as an argument; unquoted it
// would vanish and the word before it would be completed instead.
std::string Quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class PlqCompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed command is recorded but does not end SetUp, so the later ones still run.
        const auto ok = [](const std::vector<std::string>& args) {
            std::ostringstream out, err;
            EXPECT_EQ(RunPlq(args, out, err), 0) << err.str();
        };
        ok({"new", archive});
        // "walls" is not made by itself; it comes into being as the parent of "walls/stone".
        // "empty" never gets a texture, so it shows that a folder without contents is offered too.
        for (const char* folder : {"walls/stone", "empty"}) ok({"mkdir", archive, folder});
        for (const char* texture : {"top", "walls/brick", "walls/stone/moss"}) ok({"add", archive, TexFile(), "--into", texture});
        // The length stops before the terminating zero, which must not end up in the script.
        WriteBytes(driver, std::vector<uint8_t>(Driver, Driver + std::char_traits<char>::length(Driver)));
    }
    // A small version-0 texture file.
    std::string TexFile() {
        // Nine header bytes are followed by 64 * 64 * 3 = 12288 bytes of 7, 12297 in all. Each
        // call writes the same file again, so the textures differ in their paths alone.
        std::vector<uint8_t> b = {0, 64, 0, 0, 0, 64, 0, 0, 0};
        b.resize(b.size() + 64 * 64 * 3, 7);
        WriteBytes(dir.file("t.tex"), b);
        return dir.file("t.tex");
    }
    // The completions of the last word, sorted.
    std::vector<std::string> complete(const std::vector<std::string>& words) {
        // The directory of the built plq goes first in PATH so that it wins over an installed one.
        // "$PATH" stays outside the single quotes because the shell has to expand it.
        std::string command = "PATH=" + Quoted(std::string(PELMORA_BINARY_DIR) + "/cli") + ":\"$PATH\" bash " +
                              Quoted(driver) + " " + Quoted(std::string(PELMORA_TEST_SOURCE) + "/../dist/completion/plq");
        for (const std::string& w : words) command += " " + Quoted(w);
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << command;
            return {};
        }
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        // The exit status is that of the script's last command, the printf, so this tells that
        // bash ran the script to its end; what was completed is judged by the caller.
        EXPECT_EQ(::pclose(pipe), 0) << command;
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        // Sorting makes the order of the replies irrelevant, but a completion offered twice stays
        // twice and fails the comparison.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Declared before the two paths because their initialisers call dir.file().
    TempDir dir;
    std::string archive = dir.file("a.plq");
    std::string driver = dir.file("driver.sh");
};

TEST_F(PlqCompletionTest, FoldersAreOfferedWhereACommandTakesAFolder) {
    using V = std::vector<std::string>;
    const V textures = {"top", "walls/brick", "walls/stone/moss"};
    const V folders = {"empty/", "walls/", "walls/stone/"};
    V both = textures;
    both.insert(both.end(), folders.begin(), folders.end());
    // The expected lists have to be in byte order, as complete() returns them: "/" sorts before
    // letters and a prefix before what extends it, hence "walls/", "walls/brick", "walls/stone/".
    std::sort(both.begin(), both.end());
    struct SCase {
        V words;
        V expected;
    };
    // The last word of each case is the one being completed. The position matters as well as the
    // command: mv offers textures and folders for what is moved, but folders alone for where it
    // goes.
    const SCase cases[] = {
        {{"rm", archive, ""}, both},
        {{"rm", archive, "walls/s"}, {"walls/stone/", "walls/stone/moss"}},
        {{"mv", archive, ""}, both},
        {{"mv", archive, "top", ""}, folders},
        {{"mv", archive, "walls/brick", "w"}, {"walls/", "walls/stone/"}},
        {{"mkdir", archive, ""}, folders},
        {{"mkdir", archive, "e"}, {"empty/"}},
        {{"rename", archive, "walls/"}, {"walls/", "walls/brick", "walls/stone/", "walls/stone/moss"}},
        {{"add", archive, "x.png", "--folder", ""}, folders},
        {{"add", archive, "x.png", "--into", "walls/b"}, {"walls/brick"}},
        {{"rotate", archive, ""}, textures},
        {{"extract", archive, "walls/"}, {"walls/brick", "walls/stone/moss"}},
    };
    for (const SCase& c : cases) {
        std::string shown;
        // The brackets make an empty last word visible in the failure message.
        for (const std::string& w : c.words) shown += "[" + w + "]";
        EXPECT_EQ(complete(c.words), c.expected) << shown;
    }
}

TEST_F(PlqCompletionTest, LsFoldersListsEveryFolderOnceEndingInASlash) {
    std::ostringstream out, err;
    ASSERT_EQ(RunPlq({"ls", archive, "--folders"}, out, err), 0) << err.str();
    // The whole output is compared, so a folder listed twice, as "walls" might be for its several
    // contents, would fail.
    EXPECT_EQ(out.str(), "empty/\nwalls/\nwalls/stone/\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(RunPlq({"ls", archive, "--folders", "--paths"}, out2, err2), 2);
    EXPECT_EQ(complete({"ls", archive, "--f"}), std::vector<std::string>{"--folders"});
}

}  // namespace
