#pragma once
// The window's inputs carried out on the game and told to the run as the scenario steps that
// do the same headless ("axis Horizontal -1", "key back down", "click Main/Missions",
// "hold HUD/Throttle down", "ads close"), just before each reaches the game, so a recording of a
// window session replays headless. Only what changes the game is told: an axis or key the game
// already holds at that value is not an input.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace rb {

class Button;
class Entity;
class Game;
class HoldButton;
class SteeringWheel;
class RunListener;

namespace adnet {
enum class ShowResult;
}

class InputSteps {
public:
    // The run has started; before any input.
    void attach(Game& game, RunListener& run);

    // A device's axis or key for the next frame.
    void axis(std::string_view name, float value);
    void key(Key key, bool down);
    // The key or pad button that went down before the next frame (Input::pressed_code); 0 none.
    void press(int code);
    // A pointer's press released on the button: a refused press does nothing, as headless.
    void click(Button& button);
    // A pointer goes down on the button, or lets go of it.
    void hold(HoldButton& button, bool down);
    // A pointer takes the wheel and turns it to `degrees`, or lets go of it.
    void steer(SteeringWheel& wheel, float degrees);
    void let_go(SteeringWheel& wheel);
    // The viewer closes the top ad card, which reports `result` if it is a video. Told only:
    // the card queue closes it.
    void ad_closed(adnet::ShowResult result);
    // The window's ads wait as cards, and its video network is ready: told before any scene
    // opens, so the replay's ads behave as the window's.
    void window_ads();
    // The first scene opens.
    void open(int index);

    // The text an axis value is written with: read back as a double and made a float, it is
    // the same float.
    static std::string number_text(float value);

private:
    void tell(std::initializer_list<std::string_view> words);
    // The entity's path from the top of the scene. A path the replay would resolve to an
    // earlier entity of the same names gets a warning, once per path.
    std::string path_of(const Entity& entity);

    Game* game_ = nullptr;
    RunListener* run_ = nullptr;
    std::vector<std::string> words_;
    std::vector<std::string> warned_paths_;
};

}  // namespace rb
