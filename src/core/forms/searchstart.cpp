#include "searchstart.h"

namespace hoardwright::forms {

SearchStart::Action SearchStart::windowShown()
{
    if (state_ != State::Waiting)
        return Action::Nothing;
    state_ = State::Armed;
    return Action::ArmDelay;
}

SearchStart::Action SearchStart::delayElapsed()
{
    // A timer that was never armed here is not the search's.
    if (state_ != State::Armed)
        return Action::Nothing;
    state_ = State::Started;
    return Action::StartNow;
}

SearchStart::Action SearchStart::chooseFile()
{
    if (state_ == State::Started)
        return Action::Nothing;
    state_ = State::Started;
    return Action::StartNow;
}

}  // namespace hoardwright::forms
