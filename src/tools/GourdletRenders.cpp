/*
 * Keeps every render made so far and hands out references to them; render searches by key and
 * marches only on a miss, and preview goes through it.
 */
#include "tools/GourdletRenders.h"

#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/previews/Previews.h"

GourdletRenders::Key GourdletRenders::Key::of(const GourdletConfig& config, float yaw, double size,
                                              double scale)
{
    return {config.seed, config.carve, config.skin, config.theme, yaw, size, scale};
}

GourdletRenders::Key GourdletRenders::Key::preview(const GourdletConfig& config, double size)
{
    return of(config, Previews::yaw, size, Previews::scale);
}

const GourdletRenders::Render& GourdletRenders::render(const Key& key)
{
    for (const Entry& e : renders) {
        // Equality is exact, so a turn that differs in its last bit is marched again.
        if (e.key == key)
            return *e.render;
    }
    GourdletModel model(static_cast<std::uint64_t>(key.seed), key.carve, key.skin);
    const CarveMask mask(model.face);
    GourdletFrame frame =
        GourdletRenderer::render(model, mask, key.yaw, key.size, key.scale, key.theme);
    const GourdletLayout layout = GourdletRenderer::layout(model, key.size);
    // The model is moved away here, so mask, frame and layout have to be made before. The Render
    // lives on the heap, so its address survives when the vector grows.
    auto made = std::make_unique<Render>(Render{std::move(model), layout, std::move(frame)});
    renders.push_back({key, std::move(made)});
    return *renders.back().render;
}

QImage GourdletRenders::preview(const GourdletConfig& config, double size, bool canopy)
{
    // canopy isn't part of the key: previews with and without it share one render.
    const Render& r = render(Key::preview(config, size));
    return Previews::gourdlet(config, r.model, r.frame, size, canopy);
}
