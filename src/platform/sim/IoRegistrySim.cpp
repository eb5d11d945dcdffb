// platform::ioreg and platform::avservice on the simulated Mac.
#include "platform/IoRegistry.h"
#include "platform/sim/Hardware.h"

#include <functional>

namespace platform::avservice {

// A handle holds only a weak link to its monitor, so once that monitor object is gone, later I2C
// calls on the handle find no device.
struct Service {
    ioreg::Entry entry = 0;
    std::weak_ptr<sim::Monitor> monitor; // empty for the panel's port
};

namespace {
// The monitor behind a handle while it is still attached to this Mac.
std::shared_ptr<sim::Monitor> attached(const Ref& service)
{
    // A handle counts as attached only while its monitor still exists and the display under that
    // monitor's ID is listed and online; anything else reads as no monitor.
    auto m = service ? service->monitor.lock() : nullptr;
    if (!m)
        return nullptr;
    const auto d = sim::Hardware::shared().displays().display(m->displayID());
    return d && d->online ? m : nullptr;
}
} // namespace

} // namespace platform::avservice

namespace platform::ioreg {
namespace {
sim::Displays& displays() { return sim::Hardware::shared().displays(); }
} // namespace

int matchingServices(const QString& className, std::vector<Entry>& out)
{
    // The list is emptied first, so a lookup that fails leaves no entries from an earlier call.
    out.clear();
    if (displays().registryLookupFails())
        return kError;
    out = displays().entriesOfClass(className);
    return kSuccess;
}

Entry matchingServiceNamed(const QString& name) { return displays().entryNamed(name); }

Entry parent(Entry entry)
{
    const auto n = displays().node(entry);
    // An entry the registry does not know yields 0.
    return n ? n->parent : 0;
}

QString name(Entry entry)
{
    const auto n = displays().node(entry);
    return n ? n->name : QString();
}

QString className(Entry entry)
{
    const auto n = displays().node(entry);
    return n ? n->className : QString();
}

QVariant property(Entry entry, const QString& key)
{
    const auto n = displays().node(entry);
    return n ? n->properties.value(key) : QVariant();
}

std::vector<Entry> subtree(Entry entry)
{
    std::vector<Entry> out;
    // Depth first: each child comes before its own descendants, and the starting entry is left
    // out. For A with children B (which has child C) and D, the result is B, C, D; an unknown
    // entry gives an empty list.
    std::function<void(Entry)> walk = [&](Entry e) {
        const auto n = displays().node(e);
        if (!n)
            return;
        for (Entry c : n->children) {
            out.push_back(c);
            walk(c);
        }
    };
    walk(entry);
    return out;
}

} // namespace platform::ioreg

namespace platform::avservice {

Ref create(ioreg::Entry entry)
{
    // An unknown entry gives no handle; a known one keeps the node's monitor as it was at
    // creation.
    const auto n = sim::Hardware::shared().displays().node(entry);
    if (!n)
        return nullptr;
    auto s = std::make_shared<Service>();
    s->entry = entry;
    s->monitor = n->monitor;
    return s;
}

int writeI2C(const Ref& service, uint32_t chipAddress, uint32_t dataAddress, const uint8_t* bytes, uint32_t length)
{
    const auto monitor = attached(service);
    // A detached or offline monitor answers kNoDevice without touching the hardware.
    if (!monitor)
        return ioreg::kNoDevice;
    return monitor->write(chipAddress, dataAddress, bytes, length);
}

int readI2C(const Ref& service, uint32_t chipAddress, uint32_t offset, uint8_t* bytes, uint32_t length)
{
    const auto monitor = attached(service);
    if (!monitor)
        return ioreg::kNoDevice;
    return monitor->read(chipAddress, offset, bytes, length);
}

} // namespace platform::avservice
