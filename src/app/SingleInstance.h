// One Glowhook per session: the first start owns a name on the session bus; a later start asks
// it to come forward and then exits.
#pragma once

#include <QObject>

#include <functional>

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.glowhook.Glowhook")
public:
    static constexpr char serviceName[] = "app.glowhook.Glowhook";
    static constexpr char objectPath[] = "/app/glowhook/Glowhook";

    // True when this process is the one instance (also when there is no session bus, so a
    // desktop without one still gets its lamps); false after asking the running one to come
    // forward. `activated` runs on the main thread when a later start asks.
    bool claim(std::function<void()> activated);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate();

private:
    std::function<void()> activated;
};
