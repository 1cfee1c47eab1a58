// A thread that its owner joins when it goes out of scope. A test that ends early (a failed ASSERT returns from the
// test body) then waits for the thread to finish instead of ending the whole program in std::terminate; the thread
// must end by itself, as the test's own threads do.
#pragma once

#include <thread>
#include <utility>

namespace vexo::test {

class JoiningThread {
public:
    JoiningThread() = default;
    template <class Function> explicit JoiningThread(Function&& function) : thread_(std::forward<Function>(function)) {}
    JoiningThread(JoiningThread&&) = default;
    JoiningThread& operator=(JoiningThread&& other) {
        join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~JoiningThread() { join(); }

    void join() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

} // namespace vexo::test
