/*
 * Decides from the command line whether a start runs a drawing tool, and runs that tool inside its
 * own application object. The tool's status becomes the result, and toolFor must have picked the
 * tool first, because runTool reads args[2] without checking its presence.
 */
#include "app/ProgramEntry.h"

#include "tools/AppIcon.h"
#include "tools/BlogArt.h"
#include "tools/DiskImageBackground.h"
#include "tools/PartSheet.h"
#include "tools/PromoVideo.h"
#include "tools/SiteArt.h"
#include "tools/TeaserStills.h"
#include "tools/WindowScreenshots.h"

#include <QApplication>
#include <QFile>

std::vector<std::string> args;

const ToolOption toolOptions[8] = {
    {"--icon", Tool::icon},
    {"--site-art", Tool::siteArt},
    {"--teaser-art", Tool::teaserArt},
    {"--dmg-art", Tool::dmgArt},
    {"--render-parts", Tool::renderParts},
    {"--render-ui", Tool::renderUI},
    {"--blog-art", Tool::blogArt},
    {"--promo-video", Tool::promoVideo},
};

std::optional<Tool> toolFor(const std::vector<std::string>& arguments)
{
    // Three entries are the least a tool needs: program, option and output path. "--icon" without
    // a path gives no tool, so the application starts instead.
    if (arguments.size() <= 2)
        return std::nullopt;
    for (const ToolOption& t : toolOptions) {
        if (arguments[1] == t.option)
            return t.tool;
    }
    return std::nullopt;
}

int runTool(Tool tool, int argc, char** argv)
{
    // Tools draw text and images but need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is read while this object is constructed, so the variable has to be set before.
    // A value the user has already set is kept.
    QApplication app(argc, argv);
    const QString output = QFile::decodeName(args[2].c_str());
    switch (tool) {
    case Tool::icon:
        return AppIcon::run(output);
    case Tool::siteArt:
        return SiteArt::run(output);
    case Tool::teaserArt:
        return TeaserStills::run(output);
    case Tool::dmgArt:
        return DiskImageBackground::run(output);
    case Tool::renderParts:
        return PartSheet::run(output);
    case Tool::renderUI:
        return WindowScreenshots::run(output);
    case Tool::blogArt:
        return BlogArt::run(output);
    case Tool::promoVideo:
        return PromoVideo::run(output);
    }
    return 2; // not a tool: toolFor gives none other
}
