/*
 * Checks whether a command line runs a tool that writes output or starts the application, first
 * through toolFor on argument lists and then by starting the real executable.
 */
#include "app/ProgramEntry.h"

#include <QProcess>
#include <gtest/gtest.h>

using Args = std::vector<std::string>;

TEST(ProgramEntry, PicksToolOnlyForExactOptionWithOutputPath)
{
    struct Case {
        Args arguments;
        std::optional<Tool> tool;
    };
    // The option counts only directly after the program name, in exact case and with an argument
    // behind it; further arguments are ignored.
    const Case cases[] = {
        {{"glowhook"}, std::nullopt},
        {{"glowhook", "--icon"}, std::nullopt},
        {{"glowhook", "--icon", "out.png"}, Tool::icon},
        {{"glowhook", "--icon", "out.png", "extra"}, Tool::icon},
        {{"glowhook", "out.png", "--icon"}, std::nullopt},
        {{"glowhook", "--ICON", "out.png"}, std::nullopt},
        {{"glowhook", "--snapshot", "folder"}, std::nullopt},
        {{"glowhook", "--site-art", "d"}, Tool::siteArt},
        {{"glowhook", "--teaser-art", "d"}, Tool::teaserArt},
        {{"glowhook", "--dmg-art", "d"}, Tool::dmgArt},
        {{"glowhook", "--render-parts", "p.png"}, Tool::renderParts},
        {{"glowhook", "--render-ui", "d"}, Tool::renderUI},
        {{"glowhook", "--blog-art", "d"}, Tool::blogArt},
        {{"glowhook", "--promo-video", "d"}, Tool::promoVideo},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toolFor(c.arguments), c.tool) << c.arguments.size() << " " << c.arguments.back();
    }
}

TEST(ProgramEntry, ToolWithoutOutputPathStartsTheApplication)
{
    QProcess p;
    // QProcess passes the program name itself, so this is the table's case of "--icon" without a
    // path.
    p.start(GLOWHOOK_EXECUTABLE, {"--icon"});
    ASSERT_TRUE(p.waitForStarted());
    // Still running after a second: it is the application, not a tool that returned.
    EXPECT_FALSE(p.waitForFinished(1000));
    p.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    p.waitForFinished();
}
