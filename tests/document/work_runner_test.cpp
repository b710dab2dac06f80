// The document's one busy state around long work run in place or through a runner.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "document/work_runner.h"

namespace {

class WorkRunnerTest : public testing::Test {
protected:
    // The runner outlives a single test, so it is emptied here. Otherwise a later test's work
    // would go through a lambda whose captured locals are gone, and the in-place test would not
    // run in place.
    void TearDown() override { SetWorkRunner({}); }
};

}  // namespace

TEST_F(WorkRunnerTest, InPlaceWorkHoldsTheModelBusyUntilItEnds) {
    EXPECT_FALSE(ModelBusy());
    std::vector<bool> seen;
    // The three readings are taken before, inside and after the nested work. The last one would be
    // false if the inner end cleared the state outright instead of giving back only its own hold.
    RunWork("outer", WorkCancel::Offered, [&] {
        seen.push_back(ModelBusy());
        RunWork("inner", WorkCancel::Offered, [&] { seen.push_back(ModelBusy()); });
        seen.push_back(ModelBusy());  // the inner work's end leaves the outer one busy
    });
    EXPECT_EQ(seen, std::vector<bool>({true, true, true}));
    EXPECT_FALSE(ModelBusy());
    // A failing work gives the model back too.
    EXPECT_THROW(RunWork("fails", WorkCancel::Offered, [] { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(ModelBusy());
}

TEST_F(WorkRunnerTest, ARunnerHoldsTheStateWithAScope) {
    std::vector<std::string> ran;
    // Both start at the opposite of what is expected, so a runner or work that never ran fails the
    // checks below.
    bool busyBeforeScope = true, busyInWork = false;
    SetWorkRunner([&](const std::string& what, WorkCancel cancel, const std::function<void()>& work) {
        ran.push_back(what + (cancel == WorkCancel::Offered ? " (cancel offered)" : ""));
        // With a runner set, RunWork leaves the busy state to it: the model is still free here and
        // becomes busy only through the scope below.
        busyBeforeScope = ModelBusy();
        CModelBusyScope busy;
        work();
    });
    RunWork("Saving", WorkCancel::Offered, [&] { busyInWork = ModelBusy(); });
    RunWork("Undo", WorkCancel::NotOffered, [] {});
    EXPECT_EQ(ran, std::vector<std::string>({"Saving (cancel offered)", "Undo"}));
    EXPECT_FALSE(busyBeforeScope);
    EXPECT_TRUE(busyInWork);
    EXPECT_FALSE(ModelBusy());
    {
        CModelBusyScope a;
        {
            CModelBusyScope b;
            EXPECT_TRUE(ModelBusy());
        }
        EXPECT_TRUE(ModelBusy());
    }
    EXPECT_FALSE(ModelBusy());
}
