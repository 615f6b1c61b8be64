/*
 * Keeps a cached copy of the default sink's volume and mute, filled by callbacks on the PulseAudio
 * mainloop thread and read under a mutex. Once the context is ready it subscribes to changes, and
 * an event restarts a two-step query: the server's info for the default sink's name, then that
 * sink's info, which lands in the cache. A caller's set() works out the new channel volumes from
 * the cache, stores them there and then sends them under the mainloop lock.
 */
#include "platform/calls/PulseVolume.h"

#include <QLoggingCategory>

#include <algorithm>
#include <mutex>
#include <pulse/pulseaudio.h>
#include <string>

namespace corvantis::platform {
namespace {
Q_LOGGING_CATEGORY(lcVolume, "corvantis.platform.volume")
}

float PulseLevels::level(const pa_cvolume& volume)
{
    // A zero-initialised volume has no channels, so it counts as invalid and reads as silence.
    if (!pa_cvolume_valid(&volume))
        return 0;
    // A sink amplified to 150% still reads as 1.
    return std::clamp(float(pa_cvolume_max(&volume)) / float(PA_VOLUME_NORM), 0.0f, 1.0f);
}

pa_cvolume PulseLevels::scaled(const pa_cvolume& volume, float level)
{
    pa_cvolume out = volume;
    // Adding a half rounds to the nearest step: 0.3 of 65536 is 19660.8 and becomes 19661, not
    // 19660.
    const pa_volume_t target = pa_volume_t(std::clamp(level, 0.0f, 1.0f) * float(PA_VOLUME_NORM) + 0.5f);
    if (pa_cvolume_max(&volume) == PA_VOLUME_MUTED)
        return *pa_cvolume_set(&out, volume.channels, target);
    // Channels at 40000 and 20000 with level 0.5 become 32768 and 16384.
    return *pa_cvolume_scale(&out, target);
}

struct PulseVolume::State {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::mutex lock; // guards the fields below, written on the server's thread
    // False until the first sink report, and again once the context fails or ends.
    bool known = false;
    std::string sink;
    pa_cvolume volume{};
    bool muted = false;

    static void onContext(pa_context* c, void* self)
    {
        auto* s = static_cast<State*>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            pa_context_set_subscribe_callback(c, &State::onEvent, s);
            pa_operation_unref(pa_context_subscribe(
                c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr, nullptr));
            // The subscription tells only of later changes, so the first values are asked for
            // here.
            s->refresh(c);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            std::lock_guard guard(s->lock);
            s->known = false;
            break;
        }
        default:
            break;
        }
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    // The kind of event does not matter: a new default sink and a changed volume both lead to the
    // same fresh query.
    static void onEvent(pa_context* c, pa_subscription_event_type_t, uint32_t, void* self)
    {
        static_cast<State*>(self)->refresh(c);
    }

    void refresh(pa_context* c)
    {
        // Dropping the reference does not cancel the query; its callback still runs.
        pa_operation* op = pa_context_get_server_info(c, &State::onServer, this);
        if (op)
            pa_operation_unref(op);
    }

    static void onServer(pa_context* c, const pa_server_info* info, void* self)
    {
        if (!info || !info->default_sink_name)
            return;
        pa_operation* op = pa_context_get_sink_info_by_name(c, info->default_sink_name, &State::onSink, self);
        if (op)
            pa_operation_unref(op);
    }

    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        // A list reply ends with an extra call that carries no sink, and an error also arrives
        // through `eol`; both leave the cache as it was.
        if (eol || !info)
            return;
        auto* s = static_cast<State*>(self);
        std::lock_guard guard(s->lock);
        s->known = true;
        s->sink = info->name ? info->name : "";
        s->volume = info->volume;
        s->muted = info->mute != 0;
    }
};

PulseVolume::PulseVolume()
    : m(std::make_unique<State>())
{
    m->loop = pa_threaded_mainloop_new();
    if (!m->loop)
        return;
    m->context = pa_context_new(pa_threaded_mainloop_get_api(m->loop), "Corvantis");
    if (!m->context)
        return;
    pa_context_set_state_callback(m->context, &State::onContext, m.get());
    // Never starts a sound server of its own: with none running the voice keeps the volume.
    if (pa_context_connect(m->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(m->loop) < 0) {
        qCInfo(lcVolume) << "no sound server to read the volume from";
        pa_context_unref(m->context);
        m->context = nullptr;
    }
}

PulseVolume::~PulseVolume()
{
    if (!m->loop)
        return;
    // Stopping joins the mainloop thread, so the context can be taken down without the mainloop
    // lock. The disconnect can still call onContext on this thread, which needs State and the
    // loop, so the loop is freed last.
    pa_threaded_mainloop_stop(m->loop);
    if (m->context) {
        pa_context_disconnect(m->context);
        pa_context_unref(m->context);
    }
    pa_threaded_mainloop_free(m->loop);
}

std::optional<OutputVolume> PulseVolume::read()
{
    std::lock_guard guard(m->lock);
    if (!m->known)
        return std::nullopt;
    return OutputVolume{PulseLevels::level(m->volume), m->muted};
}

void PulseVolume::set(const OutputVolume& v)
{
    if (!m->context)
        return;
    std::string sink;
    pa_cvolume target{};
    {
        std::lock_guard guard(m->lock);
        if (!m->known)
            return;
        sink = m->sink;
        target = PulseLevels::scaled(m->volume, v.volume);
        // What was asked is what the next read says, before the server confirms it.
        m->volume = target;
        m->muted = v.muted;
    }
    // The mutex is released by now. Callbacks take it while holding the mainloop lock, so holding
    // both here in the opposite order could deadlock.
    pa_threaded_mainloop_lock(m->loop);
    if (pa_context_get_state(m->context) == PA_CONTEXT_READY) {
        if (pa_operation* op = pa_context_set_sink_mute_by_name(m->context, sink.c_str(), v.muted ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
        if (pa_operation* op = pa_context_set_sink_volume_by_name(m->context, sink.c_str(), &target, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(m->loop);
}

} // namespace corvantis::platform
