#pragma once
// The app's own life as the operating system sees it: paused (sent to the background), resumed,
// and about to quit. The program reports each change with notify(); components that must act on
// it (the local storage stores the nickname again) listen. Frame-loop thread only.
//
//   startup::AppLifecycle::of(engine).notify(startup::AppEvent::Paused);

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.h"

namespace durak::startup {

enum class AppEvent : std::uint8_t { Paused, Resumed, Quitting };

class AppLifecycle {
public:
    using Handler = std::function<void(AppEvent event)>;

    // The one of this run (an engine global).
    static AppLifecycle& of(platform::Engine& engine) { return engine.global<AppLifecycle>(); }

    // Hears every event while `alive` has not expired: a component passes its life_token().
    void listen(std::weak_ptr<const void> alive, Handler handler);
    // Tells every live listener, in the order they began to listen.
    void notify(AppEvent event);

private:
    struct Listener {
        std::weak_ptr<const void> alive;
        Handler handler;
    };
    std::vector<Listener> m_listeners;
};

} // namespace durak::startup
