// The simulated services' threads hand their results to the main thread through the engine's
// main-thread queue. Built and run under the thread sanitizer: any unsynchronised access between a
// service thread and the main thread fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/remote_config/remote_config.h"
#include "platform/service_thread.h"

using namespace tq;

namespace {

constexpr double kFrame = 1.0 / 60;

TEST(ServiceHandOver, ResultsOfManyThreadsArriveOnTheMainThread) {
    Engine engine;
    engine.CreateScene("Test", 0);
    const auto mainId = std::this_thread::get_id();
    std::vector<std::unique_ptr<ServiceThread>> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(std::make_unique<ServiceThread>("worker " + std::to_string(i)));
    int delivered = 0;  // main-thread state, touched only by delivered tasks
    bool offMain = false;
    // Outside threads posting on their own at the same time as the service calls.
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int i = 0; i < 2; ++i)
        posters.emplace_back([&] {
            while (!stop.load()) {
                engine.mainThread().Post([&] {
                    ++delivered;
                    offMain = offMain || std::this_thread::get_id() != mainId;
                });
                posted.fetch_add(1);
                std::this_thread::yield();
            }
        });
    int calls = 0;
    for (int frame = 0; frame < 200; ++frame) {
        for (auto& t : threads) {
            const int answer = frame;  // handed to the service by value
            const double now = engine.time().realTime;
            t->Call(engine.mainThread(), [&engine, answer, now, &delivered, &offMain, mainId]() -> std::function<void()> {
                const int doubled = answer * 2;  // the service's own work
                return DeliverAt(engine, now, [doubled, &delivered, &offMain, mainId] {
                    delivered += doubled >= 0 ? 1 : 0;
                    offMain = offMain || std::this_thread::get_id() != mainId;
                });
            });
            ++calls;
        }
        engine.Frame(kFrame);
    }
    stop = true;
    for (auto& p : posters) p.join();
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(delivered, calls + posted.load());
    EXPECT_FALSE(offMain);
    threads.clear();
}

TEST(ServiceHandOver, StandInsAnswerWhileTheMainThreadRuns) {
    Engine engine;
    engine.CreateScene("Test", 0);
    auto& network = ads::AdNetwork::Get();
    network.control().SetLatency(0.05);
    auto& rc = remote::RemoteConfig::Get();
    int loads = 0, fetches = 0;
    for (int i = 0; i < 50; ++i) {
        network.control().SetFill(ads::Format::Rewarded, i % 2 ? ads::Fill::Fill : ads::Fill::NoFill);
        ads::RewardedAd::Load("unit/" + std::to_string(i), {}, [&](std::shared_ptr<ads::RewardedAd>, std::optional<ads::LoadAdError>) { ++loads; });
        rc.FetchAsync(0, [&](const remote::FetchTask&) { ++fetches; });
        engine.Frame(kFrame);
    }
    engine.RunFor(1, kFrame);
    EXPECT_EQ(loads, 50);
    EXPECT_EQ(fetches, 50);
}

}  // namespace
