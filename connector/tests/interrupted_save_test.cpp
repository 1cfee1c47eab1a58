// Archive saves that were killed midway leave nothing for good: the next save into the folder removes their work
// folder and temporary file, while a save that still runs there keeps its own and completes. Those saves run in
// vexo_held_save, a host of its own that a test can hold midway, let go or kill.
#include "vexo_plugin.h"

#include "temp_folder.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A run of vexo_held_save with its standard input and output on pipes; killed at the end if it still runs.
class HeldSave {
public:
    explicit HeldSave(const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {VEXO_HELD_SAVE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
        EXPECT_GT(pid_, 0) << "fork: " << std::strerror(errno);
    }
    ~HeldSave() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0)
            ::close(in_);
        if (out_ >= 0)
            ::close(out_);
    }
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    // Whether the program said that it is held, within a bound that only guards against a hang.
    bool held() const {
        pollfd wait = {out_, POLLIN, 0};
        char text[8] = {};
        return ::poll(&wait, 1, 60000) == 1 && ::read(out_, text, sizeof text - 1) > 0 && std::string(text) == "held\n";
    }
    void kill() const { ::kill(pid_, SIGKILL); }
    // Lets a held save go on.
    void release() const { EXPECT_EQ(::write(in_, "\n", 1), 1); }
    // The wait status of the finished program.
    int wait() {
        int status = -1;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

std::set<std::string> leftoversIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("__vexo_", 0) == 0)
            names.insert(name);
    }
    return names;
}

std::set<std::string> contentsOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Every entry of a zip file with its content; empty when it cannot be read whole.
std::map<std::string, std::string> unzipped(const std::string& path) {
    std::map<std::string, std::string> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return entries;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[1024];
        std::string data;
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        char buffer[65536];
        for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            data.append(buffer, n);
        if (unzCloseCurrentFile(zip) != UNZ_OK) // a CRC error
            data = "(damaged)";
        entries[name] = data;
    }
    unzClose(zip);
    return entries;
}

std::string randomBytes(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

class InterruptedSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(out);
        writeFile(texture, textureBytes);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        h = CreateSession();
        MaxBeginNode(h, u"B", identity);
        MaxAddTriangle(h, u"M", triangle, nullptr, nullptr);
        MaxEndNode(h);
    }
    void TearDown() override { DestroySession(h); }

    TempFolder folder;
    std::string out = folder / "out";
    std::string texture = folder / "texture.bin";
    // Random bytes, which deflate cannot shrink.
    std::string textureBytes = randomBytes(1 << 20);
    VexoHandle h = nullptr;
};

// A save killed just before its archive took the target's name; then a save in this process into the same folder
// while another save, in another process, is held at that same point.
TEST_F(InterruptedSaveTest, TheNextSaveRemovesAKilledSavesFilesButNotARunningOnes) {
    std::set<std::string> killedLeftovers;
    {
        HeldSave killed({"--hold", texture, out + "/killed.vxp"});
        ASSERT_TRUE(killed.held());
        killed.kill();
        const int status = killed.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        killedLeftovers = leftoversIn(out);
        ASSERT_EQ(killedLeftovers.size(), 2u);
        EXPECT_EQ(killedLeftovers.begin()->rfind("__vexo_export_temp.", 0), 0u) << *killedLeftovers.begin();
        EXPECT_EQ(killedLeftovers.rbegin()->rfind("__vexo_save_temp.", 0), 0u) << *killedLeftovers.rbegin();
    }

    HeldSave running({"--hold", texture, out + "/running.vxp"});
    ASSERT_TRUE(running.held());
    std::set<std::string> runningLeftovers = leftoversIn(out);
    for (const auto& name : killedLeftovers)
        runningLeftovers.erase(name);
    ASSERT_EQ(runningLeftovers.size(), 2u);

    ASSERT_TRUE(VexoSaveRawToVxp(h, widePath(out + "/next.vxp").c_str()));
    std::set<std::string> expected = runningLeftovers;
    expected.insert("next.vxp");
    EXPECT_EQ(contentsOf(out), expected);
    EXPECT_EQ(unzipped(out + "/next.vxp").count("1.vexomesh"), 1u);

    // Let go, the running save completes with the whole archive and leaves nothing but it.
    running.release();
    const int status = running.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto entries = unzipped(out + "/running.vxp");
    EXPECT_EQ(entries.size(), 5u);
    ASSERT_EQ(entries.count("textures/texture.bin"), 1u);
    EXPECT_TRUE(entries.at("textures/texture.bin") == textureBytes);
    EXPECT_EQ(contentsOf(out), (std::set<std::string>{"next.vxp", "running.vxp"}));
}

} // namespace
