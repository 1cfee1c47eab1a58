#include "sidekit.h"

#include "host.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

class SidekitLog : public ::testing::Test {
protected:
    void SetUp() override {
        maxhost::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(nlohmann::json::parse(line));
        });
    }
    void TearDown() override { maxhost::setLogSink(nullptr); }

    std::vector<nlohmann::json> events(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<nlohmann::json> found;
        for (const auto& record : log)
            if (record["event"] == name)
                found.push_back(record);
        return found;
    }

    std::mutex mutex;
    std::vector<nlohmann::json> log;
};

} // namespace

TEST_F(SidekitLog, EventsFromManyThreadsAreRecordedWhole) {
    InitGAWithoutClientID(1, L"3dmax");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                ReportGA("E" + std::to_string(t), {{"z", "1"}, {"a", std::to_string(i)}}, false);
        });
    for (auto& thread : threads)
        thread.join();
    const auto reports = events("sidekit.ReportGA");
    ASSERT_EQ(reports.size(), 100u);
    for (const auto& report : reports) {
        EXPECT_EQ(report["params"].begin().key(), "a");
        EXPECT_EQ(report["params"]["z"], "1");
        EXPECT_TRUE(report["initialised"].get<bool>());
    }
    EXPECT_EQ(events("sidekit.InitGAWithoutClientID")[0]["product"], "3dmax");
    DestroyGA();
    ReportGA("late", {}, false);
    EXPECT_FALSE(events("sidekit.ReportGA").back()["initialised"].get<bool>());
}

TEST_F(SidekitLog, TimersMeasureFromTheirStart) {
    uint64_t never = 99;
    EXPECT_EQ(GetTimerAtNum(never), -1);
    StartTimer(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t two = 2;
    const int64_t elapsed = GetTimerAtNum(two);
    EXPECT_GE(elapsed, 20);
    EXPECT_EQ(events("sidekit.GetTimerAtNum").back()["elapsed_ms"], elapsed);
    EXPECT_EQ(events("sidekit.StartTimer").back()["timer"], 2);
}
