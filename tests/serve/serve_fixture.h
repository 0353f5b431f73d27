#pragma once
// A test that runs `torquelle serve` as a process of its own on a fresh data directory, with the
// small fixture content, and reads what it writes to standard error. The page folder is the
// fixture's unless a test puts its own copy in place (WebFolder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/serve/serve_client.h"

namespace tqserve {

class ServeFixture : public ::testing::Test {
protected:
    static constexpr double kWait = 30;  // seconds, for every wait: a slow machine only takes longer

    // `prefix` names the scratch folder ("tq_serve_NAME_PID").
    explicit ServeFixture(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = std::filesystem::temp_directory_path() / (prefix_ + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "data");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The page folder the server is started on.
    virtual std::string WebFolder() const { return std::string(TQ_SOURCE_DIR) + "/tests/fixtures/serve/web"; }

    std::unique_ptr<ServeProcess> Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--port", "0", "--data-dir", (root_ / "data").string(), "--content",
                                         std::string(TQ_SOURCE_DIR) + "/tests/fixtures/serve/content", "--web",
                                         WebFolder()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto p = std::make_unique<ServeProcess>(TQ_TORQUELLE_BIN, args, (root_ / "err.txt").string());
        EXPECT_TRUE(p->ok()) << "printed: \"" << p->line() << "\"\n" << Err();
        return p;
    }
    std::string Err() const {
        std::ifstream in(root_ / "err.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Waits until the server's standard error holds `text`.
    bool ErrSays(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        while (std::chrono::steady_clock::now() < end) {
            if (Err().find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }

    std::filesystem::path root_;

private:
    std::string prefix_;
};

}  // namespace tqserve
