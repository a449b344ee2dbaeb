// A two-way link between a control and one value in the settings: `get` reads the value as it
// is now, `set` writes a new one (for a setting, one assignment of the whole settings value,
// which the store saves and publishes).
#pragma once

#include "model/Store.h"

#include <functional>
#include <utility>

template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// The whole settings of `store`.
inline Binding<AppSettings> settingsBinding(Store& store)
{
    return {[&store] { return store.s(); }, [&store](const AppSettings& s) { store.setS(s); }};
}

// One member of the value `outer` is bound to: binding(settings, &AppSettings::gourdlet).
template <typename Outer, typename T>
Binding<T> binding(Binding<Outer> outer, T Outer::*member)
{
    return {[get = outer.get, member] { return get().*member; },
            [outer = std::move(outer), member](const T& v) {
                Outer next = outer.get();
                next.*member = v;
                outer.set(next);
            }};
}

// A member of a member: binding(settings, &AppSettings::gourdlet, &GourdletConfig::size).
template <typename Outer, typename M, typename T, typename... More>
auto binding(Binding<Outer> outer, M Outer::*member, T M::*next, More... more)
{
    return binding(binding(std::move(outer), member), next, more...);
}
