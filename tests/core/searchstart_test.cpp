/*
 * Plays rows of events into a SearchStart rule, one call per event, and compares its answers with
 * the row's expected list. No window or timer runs: an elapsed delay is just a call to
 * delayElapsed(). The rule keeps state between calls, so the same event can be answered
 * differently later in a row; a first Shown gives ArmDelay, a second gives Nothing.
 */
#include "core/forms/searchstart.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hoardwright::forms {

// An answer as a failed comparison shows it.
void PrintTo(SearchStart::Action action, std::ostream* out)
{
    // GoogleTest finds this overload by the namespace of Action, so it has to stay outside the
    // unnamed namespace below.
    switch (action) {
    case SearchStart::Action::Nothing:
        *out << "nothing";
        break;
    case SearchStart::Action::ArmDelay:
        *out << "arm the delay";
        break;
    case SearchStart::Action::StartNow:
        *out << "start now";
        break;
    }
}

namespace {

enum class Event { Shown, DelayElapsed, ChooseFile };

using Action = SearchStart::Action;

struct StartCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<Event> events;
    // One answer per event, at the same index; a row whose lists differ in length fails.
    std::vector<Action> answers;
};

class SearchStartRule : public ::testing::TestWithParam<StartCase> {};

// Each face does what each answer says and nothing else, so a row is what
// either program does for that order of events: exactly one start, never
// before the window is shown unless Choose File asks for it.
TEST_P(SearchStartRule, AnswersEachEventInTurn)
{
    const auto& c = GetParam();
    SearchStart rule;
    std::vector<Action> answers;
    int starts = 0;
    for (const Event event : c.events) {
        // The last branch takes every event not named before it, so a new Event value would end up
        // in chooseFile() unless it gets its own test here.
        const Action answer = event == Event::Shown          ? rule.windowShown()
                              : event == Event::DelayElapsed ? rule.delayElapsed()
                                                             : rule.chooseFile();
        answers.push_back(answer);
        starts += answer == Action::StartNow;
        // Checked after each event, not just at the end: for Shown, ChooseFile, DelayElapsed,
        // started() must read false, true, true.
        EXPECT_EQ(rule.started(), starts > 0);
    }
    EXPECT_EQ(answers, c.answers);
    // At most one, not exactly one, as the row without events never starts.
    EXPECT_LE(starts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SearchStartRule,
    ::testing::Values(
        StartCase {"first_paint_arms_the_delay", {Event::Shown}, {Action::ArmDelay}},
        StartCase {"the_delay_starts_it", {Event::Shown, Event::DelayElapsed}, {Action::ArmDelay, Action::StartNow}},
        StartCase {"later_paints_arm_nothing_more",
                   {Event::Shown, Event::Shown, Event::DelayElapsed, Event::Shown},
                   {Action::ArmDelay, Action::Nothing, Action::StartNow, Action::Nothing}},
        StartCase {"choose_file_while_the_delay_runs_starts_it_and_the_delay_does_nothing",
                   {Event::Shown, Event::ChooseFile, Event::DelayElapsed},
                   {Action::ArmDelay, Action::StartNow, Action::Nothing}},
        StartCase {"choose_file_before_the_window_is_shown_starts_it_and_nothing_is_armed",
                   {Event::ChooseFile, Event::Shown, Event::DelayElapsed},
                   {Action::StartNow, Action::Nothing, Action::Nothing}},
        StartCase {"choose_file_after_the_start_does_nothing",
                   {Event::Shown, Event::DelayElapsed, Event::ChooseFile, Event::ChooseFile},
                   {Action::ArmDelay, Action::StartNow, Action::Nothing, Action::Nothing}},
        StartCase {"a_timer_never_armed_starts_nothing",
                   {Event::DelayElapsed, Event::Shown, Event::DelayElapsed},
                   {Action::Nothing, Action::ArmDelay, Action::StartNow}},
        StartCase {"nothing_happens_without_an_event_of_the_window", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoardwright::forms
