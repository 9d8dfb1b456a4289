// Ad mediation, rewarded video and cross-promotion, driven through a Game on the project's own
// scenes and settings: what the headless scenarios cannot see (which objects the slots hold,
// which handler is published, the spread of the promotion choice over many starts).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/scene_file.h"
#include "game/ads/AdsScript.h"
#include "game/ads/MyAds.h"
#include "game/ads/RewardedVideoHandler.h"
#include "game/register_game_types.h"
#include "kits/adnet/ad_network.h"
#include "kits/adnet/video_ads.h"
#include "support/shared_scenes.h"

namespace rb {
namespace {

constexpr float frame_time = 1.0f / 64.0f;  // exact in binary: 192 frames are 3 s
constexpr std::array<const char*, 4> promo_paths{"Promo/Pebble", "Promo/Lumen", "Promo/Cinder", "Promo/Quartz"};

class AdScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenes_.read(ROADBOUND_SCENES_DIR); }
    static void TearDownTestSuite() { scenes_.reset(); }

    // A new game, with its own ad networks, their lines collected in `ad_lines_`.
    std::unique_ptr<Game> game(std::uint64_t seed = 1) {
        ad_lines_.clear();
        GameOptions options;
        options.seed = seed;
        options.log_sink = [](LogLevel, std::string_view) {};
        options.nav_cache_dir = test::nav_cache_dir();
        auto g = std::make_unique<Game>(game_registry(), scenes_.library(), scenes_.settings(), std::move(options));
        adnet::AdNetwork::of(*g).set_sink([this](std::string_view line) { ad_lines_.emplace_back(line); });
        return g;
    }

    static void frames(Game& g, int n) {
        for (int i = 0; i < n; ++i) g.frame(frame_time);
    }

    bool saw(const std::string& line) const {
        for (const std::string& l : ad_lines_)
            if (l == line) return true;
        return false;
    }

    static test::SharedScenes scenes_;
    std::vector<std::string> ad_lines_;
};

test::SharedScenes AdScenes::scenes_;

// The index of the one promotion button shown, or -1 when none or several are.
int shown_promo(Game& g) {
    int shown = -1;
    for (std::size_t i = 0; i < promo_paths.size(); ++i) {
        Entity* button = g.scenes().find(promo_paths[i]);
        if (!button || !button->active_in_scene()) continue;
        if (shown != -1) return -1;
        shown = static_cast<int>(i);
    }
    return shown;
}

TEST_F(AdScenes, PromotionShowsOneButtonAndEachAboutAQuarterOfTheStarts) {
    constexpr int starts = 400;
    std::array<int, 4> times{};
    for (std::uint64_t seed = 1; seed <= starts; ++seed) {
        auto g = game(seed);
        ASSERT_TRUE(g->scenes().open_now(1));
        frames(*g, 1);
        const int shown = shown_promo(*g);
        ASSERT_NE(shown, -1) << "seed " << seed << ": not exactly one promotion button is shown";
        ++times[static_cast<std::size_t>(shown)];
    }
    // A quarter is 100; these bounds are more than four standard deviations wide.
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_GT(times[i], 60) << promo_paths[i];
        EXPECT_LT(times[i], 140) << promo_paths[i];
    }
}

TEST_F(AdScenes, PromotionWithOneButtonAlwaysShowsIt) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        auto g = game(seed);
        ASSERT_TRUE(g->scenes().open_now(1));
        auto* promo = g->scenes().find("Promo")->get_component<MyAds>();
        ASSERT_NE(promo, nullptr);
        ASSERT_EQ(promo->uibuttons.size(), 4u);
        // The last button alone, switched off: a draw over the scene's four buttons would often
        // miss it. The other three are no longer the component's and keep their state.
        promo->uibuttons = {promo->uibuttons[3]};
        Entity* quartz = g->scenes().find(promo_paths[3]);
        quartz->set_active(false);
        frames(*g, 1);
        EXPECT_TRUE(quartz->active_in_scene()) << "seed " << seed;
    }
}

TEST_F(AdScenes, EachGameHasItsOwnNetworksAsANewProcessWould) {
    {
        auto first = game();
        adnet::AdNetwork& net = adnet::AdNetwork::of(*first);
        net.set_fill(false);
        net.set_video_ready(true);
        net.set_video_result(adnet::ShowResult::skipped);
        ASSERT_TRUE(first->scenes().open_now(1));
        frames(*first, 1);
        EXPECT_TRUE(adnet::VideoAds::is_ready());
        EXPECT_FALSE(saw("banner 1 loaded"));
    }
    // Nothing reset by hand: the next game's networks fill, and video waits for its start.
    auto second = game();
    const adnet::AdNetwork& fresh = adnet::AdNetwork::of(*second);
    EXPECT_TRUE(fresh.fills_banner());
    EXPECT_FALSE(fresh.video_ready());
    EXPECT_FALSE(fresh.video_initialized());
    EXPECT_EQ(fresh.video_result(), adnet::ShowResult::finished);
    EXPECT_FALSE(adnet::VideoAds::is_initialized());
    ASSERT_TRUE(second->scenes().open_now(1));
    frames(*second, 1);
    EXPECT_TRUE(saw("banner 1 loaded"));
    // Between games the clients reach no network: they load and report nothing.
    second.reset();
    EXPECT_EQ(adnet::AdNetwork::current(), nullptr);
    EXPECT_FALSE(adnet::VideoAds::is_ready());
}

TEST_F(AdScenes, BannerSlotsSitAtTheBottomAndUseTheCopiedIds) {
    auto g = game();
    ASSERT_TRUE(g->scenes().open_now(1));
    frames(*g, 1);
    const std::array<const std::string*, 4> copies{&AdsScript::Banneridst, &AdsScript::Bannerid2st, &AdsScript::Bannerid3st,
                                                   &AdsScript::Bannerid4st};
    for (std::int32_t k = 1; k <= 4; ++k) {
        const adnet::BannerView* view = AdsScript::banner_slot(k);
        ASSERT_NE(view, nullptr) << "banner slot " << k;
        EXPECT_EQ(view->position(), adnet::AdPosition::bottom) << "banner slot " << k;
        EXPECT_EQ(*copies[static_cast<std::size_t>(k - 1)], scenes_.settings().get("banner_id_" + std::to_string(k)));
        EXPECT_EQ(view->ad_unit_id(), scenes_.settings().get("banner_id_" + std::to_string(k)));
    }
    EXPECT_TRUE(AdsScript::banner_slot(1)->visible());
    for (std::int32_t k = 2; k <= 4; ++k) EXPECT_FALSE(AdsScript::banner_slot(k)->visible()) << "banner slot " << k;
}

TEST_F(AdScenes, ReloadLoadsTheSameInterstitialAndAWakeBuildsNewOnes) {
    auto g = game();
    ASSERT_TRUE(g->scenes().open_now(1));
    frames(*g, 1);
    // Addresses only: the objects are compared, never reached, after the next wake replaced them.
    std::array<std::uintptr_t, 4> woken{};
    for (std::int32_t k = 1; k <= 4; ++k)
        woken[static_cast<std::size_t>(k - 1)] = reinterpret_cast<std::uintptr_t>(AdsScript::interstitial_slot(k));
    auto* ads = g->scenes().find("Ads")->get_component<AdsScript>();
    ads->AdmobInter();  // the first request tries no slot
    ads->AdmobInter();  // slot 1
    ASSERT_FALSE(AdsScript::interstitialLoad());
    frames(*g, 192);
    EXPECT_TRUE(AdsScript::interstitialLoad());
    for (std::int32_t k = 1; k <= 4; ++k)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AdsScript::interstitial_slot(k)), woken[static_cast<std::size_t>(k - 1)])
            << "interstitial slot " << k;

    // Each new slot is built while the old one still exists, so it has another address.
    g->scenes().request_open(2);
    frames(*g, 1);
    ASSERT_EQ(g->scenes().index(), 2);
    for (std::int32_t k = 1; k <= 4; ++k) {
        const adnet::InterstitialAd* slot = AdsScript::interstitial_slot(k);
        ASSERT_NE(slot, nullptr);
        EXPECT_NE(reinterpret_cast<std::uintptr_t>(slot), woken[static_cast<std::size_t>(k - 1)]) << "interstitial slot " << k;
        EXPECT_TRUE(slot->is_loaded()) << "interstitial slot " << k;
        EXPECT_EQ(slot->ad_unit_id(), scenes_.settings().get("interstitial_id_" + std::to_string(k)));
    }
}

TEST_F(AdScenes, RewardedHandlerPublishesItselfWithOrWithoutInitializing) {
    auto g = game();
    ASSERT_TRUE(g->scenes().open_now(2));
    auto* first = g->scenes().find("SaveMe")->get_component<RewardedVideoHandler>();
    ASSERT_NE(first, nullptr);
    first->Alreadinit = true;
    const Ref<RewardedVideoHandler> first_ref(first);
    frames(*g, 1);
    EXPECT_EQ(RewardedVideoHandler::instance.get(), first);
    EXPECT_TRUE(saw("video initialized " + scenes_.settings().get("video_game_id")));
    EXPECT_FALSE(saw("video initialized " + scenes_.settings().get("rewarded_video_game_id")));

    // The next play scene's handler, from the scene with Alreadinit off, replaces it.
    g->scenes().request_open(2);
    frames(*g, 2);
    auto* second = g->scenes().find("SaveMe")->get_component<RewardedVideoHandler>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first_ref.get(), nullptr);
    EXPECT_EQ(RewardedVideoHandler::instance.get(), second);
    EXPECT_TRUE(saw("video initialized " + scenes_.settings().get("rewarded_video_game_id")));
}

}  // namespace
}  // namespace rb
