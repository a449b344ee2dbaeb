// Which system state a lamp's action mirrors: the colour scheme for Dark and Light Mode,
// nothing for the kinds that only start something.
#include "ActionsFixture.h"

#include "platform/desktop/ColorScheme.h"

using namespace ActionsTesting;

namespace {

using MirroredState = ActionsTest;

TEST_F(MirroredState, FollowsTheSchemeOrNothing)
{
    for (bool dark : {false, true}) {
        ASSERT_EQ(ColorScheme::setDark(dark), ColorScheme::Write::done);
        EXPECT_EQ(Actions::isDark(), dark);
        EXPECT_EQ(Actions::mirroredState(action(ActionKind::darkMode)), dark);
        EXPECT_EQ(Actions::mirroredState(action(ActionKind::lightMode)), !dark);
        for (ActionKind kind : {ActionKind::none, ActionKind::keepAwake, ActionKind::openApp,
                                ActionKind::openURL, ActionKind::shell}) {
            EXPECT_EQ(Actions::mirroredState(action(kind, "a", "b")), std::nullopt)
                << kind.rawValue().toStdString();
        }
    }
}

} // namespace
