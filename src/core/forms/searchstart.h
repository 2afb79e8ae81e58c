#pragma once

#include <chrono>

namespace hoardwright::forms {

// When the main window starts the save search, the same in both programs:
// a while after the window first appears, so that the search never holds
// up its start-up, or at once when Choose File is pressed before then, so
// that the dialog gets whatever the search can find by the time it lists.
// It starts once. Each face tells it what happened (its first paint, its
// own timer going off, the button) and does what it answers.
class SearchStart {
public:
    // How long after the window is first painted the search starts. Its
    // threads' first calls go through the system (under Wine, its server)
    // while the window is still being put on the screen: started at once,
    // they held the window's appearance up by a tenth of the start-up.
    static constexpr std::chrono::milliseconds kDelay {250};

    enum class Action {
        Nothing,
        // Start a one-shot timer of kDelay, and call delayElapsed() when it
        // goes off.
        ArmDelay,
        // Start the search now.
        StartNow,
    };

    // The window has been painted (or shown) for the first time; later
    // paints may call it again.
    Action windowShown();
    // The timer armed for kDelay went off.
    Action delayElapsed();
    // Choose File was pressed, before its dialog is run.
    Action chooseFile();

    // Whether StartNow has been answered.
    bool started() const { return state_ == State::Started; }

private:
    enum class State { Waiting, Armed, Started };
    State state_ = State::Waiting;
};

}  // namespace hoardwright::forms
