// Records every host log line in order, for tests that check the order of events across sources.
#pragma once

#include "host.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace plugin_test {

class EventSequence {
public:
    EventSequence() {
        maxhost::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(nlohmann::json::parse(line));
        });
    }
    ~EventSequence() { maxhost::setLogSink(nullptr); }
    EventSequence(const EventSequence&) = delete;
    EventSequence& operator=(const EventSequence&) = delete;

    // The records whose event name is one of `names`, in log order.
    std::vector<nlohmann::json> only(const std::vector<std::string>& names) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<nlohmann::json> found;
        for (const auto& record : records_)
            for (const auto& name : names)
                if (record.value("event", "") == name)
                    found.push_back(record);
        return found;
    }
    // A short text per record of `names`: the event, and for sidekit events and hits their name.
    std::vector<std::string> summary(const std::vector<std::string>& names) {
        std::vector<std::string> lines;
        for (const auto& record : only(names)) {
            std::string line = record.value("event", "");
            if (record.contains("name"))
                line += " " + record["name"].get<std::string>();
            if (record.contains("timer"))
                line += " " + record["timer"].dump();
            if (record.contains("body"))
                line += " " + record["body"].get<std::string>();
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::mutex mutex_;
    std::vector<nlohmann::json> records_;
};

} // namespace plugin_test
