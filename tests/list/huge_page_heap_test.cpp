#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "list/huge_page_heap.h"

namespace {

const std::string Ours =
    "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.top_pad=67108864";

TEST(HugePageHeap, TunablesJoinTheUsersUnlessTheyDecideTheHeapThemselves) {
    struct SCase {
        const char* current;
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, Ours},
        {"", Ours},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:" + Ours},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.cpu.x86_shstk=off:glibc.malloc.arena_max=8", std::nullopt},
        {"glibc.malloc.mmap_threshold=4096", std::nullopt},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(HugePageHeapTunables(c.current), c.expected) << (c.current ? c.current : "(unset)");
}

// The second start finds the former value beside its own tunables and puts it back, so that
// programs it starts see the user's environment; it does not start a third time.
TEST(HugePageHeap, TheSecondStartPutsTheUsersTunablesBack) {
    char program[] = "/nonexistent/program";
    char* argv[] = {program, nullptr};

    setenv("GLIBC_TUNABLES", Ours.c_str(), 1);
    setenv("PELMORA_FORMER_GLIBC_TUNABLES", "=glibc.malloc.check=3", 1);
    StartWithHugePageHeap(argv);
    ASSERT_NE(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.check=3");
    EXPECT_EQ(std::getenv("PELMORA_FORMER_GLIBC_TUNABLES"), nullptr);

    setenv("GLIBC_TUNABLES", Ours.c_str(), 1);
    setenv("PELMORA_FORMER_GLIBC_TUNABLES", "-", 1);
    StartWithHugePageHeap(argv);
    EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_EQ(std::getenv("PELMORA_FORMER_GLIBC_TUNABLES"), nullptr);
}

// The restart names the executable's own file, so the process table keeps the program's name.
TEST(HugePageHeap, TheRestartNamesTheExecutableItself) {
    const std::string path = RestartPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind("/proc/", 0), std::string::npos) << path;
    struct stat self {}, named {};
    ASSERT_EQ(stat("/proc/self/exe", &self), 0);
    ASSERT_EQ(stat(path.c_str(), &named), 0);
    EXPECT_EQ(self.st_ino, named.st_ino);
    EXPECT_EQ(self.st_dev, named.st_dev);
}

}  // namespace
