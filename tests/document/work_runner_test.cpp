// The document's one busy state around long work run in place or through a runner.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "document/work_runner.h"

namespace {

class WorkRunnerTest : public testing::Test {
protected:
    void TearDown() override { SetWorkRunner({}); }
};

}  // namespace

TEST_F(WorkRunnerTest, InPlaceWorkHoldsTheModelBusyUntilItEnds) {
    EXPECT_FALSE(ModelBusy());
    std::vector<bool> seen;
    RunWork("outer", [&] {
        seen.push_back(ModelBusy());
        RunWork("inner", [&] { seen.push_back(ModelBusy()); });
        seen.push_back(ModelBusy());  // the inner work's end leaves the outer one busy
    });
    EXPECT_EQ(seen, std::vector<bool>({true, true, true}));
    EXPECT_FALSE(ModelBusy());
    // A failing work gives the model back too.
    EXPECT_THROW(RunWork("fails", [] { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(ModelBusy());
}

TEST_F(WorkRunnerTest, ARunnerHoldsTheStateWithAScope) {
    std::vector<std::string> ran;
    bool busyBeforeScope = true, busyInWork = false;
    SetWorkRunner([&](const std::string& what, const std::function<void()>& work) {
        ran.push_back(what);
        busyBeforeScope = ModelBusy();
        CModelBusyScope busy;
        work();
    });
    RunWork("Saving", [&] { busyInWork = ModelBusy(); });
    EXPECT_EQ(ran, std::vector<std::string>({"Saving"}));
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
