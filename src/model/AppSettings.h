// Everything the user can configure: the three lamps and the app-wide switches. The model
// clamps nothing; ranges belong to the settings window and to the code that sizes things.
#pragma once

#include "model/AppLanguage.h"
#include "model/BulbConfig.h"
#include "model/GourdletConfig.h"
#include "model/HandleConfig.h"

#include <QByteArray>

#include <optional>

struct AppSettings {
    GourdletConfig gourdlet{};
    BulbConfig bulb{};
    HandleConfig handle{};
    // Idle lamps tuck away under the menu bar after hideDelay seconds.
    bool autoHide = true;
    double hideDelay = 5.0;
    // Lamps hang from the lower edge of the menu bar instead of the top of the screen.
    bool belowMenuBar = false;
    bool sound = true;
    // 0...1
    double volume = 0.6;
    AppLanguage language = AppLanguage::system;
    // The user has been through the welcome window.
    bool onboarded = false;

    // "true" or "false" after belowMenuBar; part of every lamp's rebuild key.
    QString layoutKey() const;

    // The stored form: compact JSON with every field. Nothing when a number is not finite,
    // since JSON has no form for it.
    std::optional<QByteArray> encode() const;

    // Reads stored JSON as far as it can: missing fields take their defaults, unknown keys are
    // dropped, and anything that cannot be read as a whole gives the defaults. Never fails.
    static AppSettings load(const std::optional<QByteArray>& data);
    // The same reading of data that is present: nothing when it gives the defaults only
    // because it cannot be read as a whole.
    static std::optional<AppSettings> read(const QByteArray& data);

    bool operator==(const AppSettings&) const = default;
};
