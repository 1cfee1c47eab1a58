#include "sidekit.h"

#include "host.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads a JSON text in the order it was written and notes each pair of keys of one object, nested ones included,
// that is not in ascending order. A parsed object cannot show this: it always lists its keys sorted.
class KeyOrder : public nlohmann::json_sax<nlohmann::json> {
public:
    // The keys out of order in `text`, as "earlier > later"; "not JSON" for a text that does not parse.
    static std::vector<std::string> unsortedKeys(const std::string& text) {
        KeyOrder reader;
        if (!nlohmann::json::sax_parse(text, &reader))
            reader.unsorted.push_back("not JSON");
        return reader.unsorted;
    }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        lastKeys.emplace_back();
        return true;
    }
    bool key(string_t& name) override {
        std::optional<std::string>& last = lastKeys.back();
        if (last && !(*last < name))
            unsorted.push_back(*last + " > " + name);
        last = name;
        return true;
    }
    bool end_object() override {
        lastKeys.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    std::vector<std::optional<std::string>> lastKeys; // of each object open at this point, innermost last
    std::vector<std::string> unsorted;
};

class SidekitLog : public ::testing::Test {
protected:
    void SetUp() override {
        maxhost::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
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
    std::vector<std::string> lines; // as written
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
        EXPECT_EQ(report["params"].size(), 2u);
        EXPECT_TRUE(report["params"].contains("a"));
        EXPECT_EQ(report["params"]["z"], "1");
        EXPECT_TRUE(report["initialised"].get<bool>());
    }
    // The log's objects, the parameters within a record too, keep their keys sorted as written.
    for (const auto& line : lines)
        EXPECT_EQ(KeyOrder::unsortedKeys(line), std::vector<std::string>{}) << line;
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
