#include "ui/LampPreviews.h"

#include "art/previews/Previews.h"
#include "model/StructureText.h"

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using March = std::shared_ptr<const Previews::GourdletMarch>;

std::atomic<int> marches{0};

// The last few marches, by the fields that change them. A render that needs a march another
// render is still making waits for it instead of marching the same frame twice.
class Marches {
public:
    March get(const GourdletConfig& c, double size)
    {
        const QString key = StructureText::join(c.seed, c.carve, c.skin, c.theme, size);
        std::promise<March> making;
        std::shared_future<March> found;
        {
            std::lock_guard lock(mutex);
            for (const auto& [k, march] : entries) {
                if (k == key)
                    found = march;
            }
            if (!found.valid()) {
                entries.emplace_back(key, making.get_future().share());
                if (entries.size() > kept)
                    entries.pop_front();
            }
        }
        if (found.valid())
            return found.get();
        ++marches;
        March march =
            std::make_shared<const Previews::GourdletMarch>(Previews::marchGourdlet(c, size));
        making.set_value(march);
        return march;
    }

private:
    // A Glow drag needs one; a few more keep going back and forth between faces cheap.
    static constexpr std::size_t kept = 4;
    std::mutex mutex;
    std::deque<std::pair<QString, std::shared_future<March>>> entries;
};

Marches& cache()
{
    // Never destroyed: a pool thread may still be rendering while the process exits.
    static Marches* m = new Marches;
    return *m;
}

QString concat(const QStringList& parts)
{
    return parts.join(QString());
}

} // namespace

namespace LampPreviews {

using StructureText::part;

QString key(const GourdletConfig& c)
{
    return concat({part(c.seed), part(c.carve), part(c.skin), part(c.theme), part(c.cordStyle),
                   part(c.lit), part(c.glow)});
}

QString key(const BulbConfig& c)
{
    return concat({part(c.scale), part(c.finish), part(c.cordStyle), part(c.lit)});
}

QString key(const HandleConfig& c)
{
    return concat({part(c.shape), part(c.finish), part(c.cordStyle)});
}

PreviewModel::Render render(const GourdletConfig& config, double size)
{
    return [config, size] { return Previews::gourdlet(*cache().get(config, size), config, true); };
}

PreviewModel::Render render(const BulbConfig& config)
{
    return [config] { return Previews::bulb(config, true); };
}

PreviewModel::Render render(const HandleConfig& config)
{
    return [config] { return Previews::handle(config); };
}

int marchCount()
{
    return marches.load();
}

} // namespace LampPreviews
