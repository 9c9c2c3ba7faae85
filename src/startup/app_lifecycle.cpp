#include "startup/app_lifecycle.h"

#include <utility>

namespace durak::startup {

void AppLifecycle::listen(std::weak_ptr<const void> alive, Handler handler)
{
    if (handler)
        m_listeners.push_back({std::move(alive), std::move(handler)});
}

void AppLifecycle::notify(AppEvent event)
{
    std::erase_if(m_listeners, [](const Listener& l) { return l.alive.expired(); });
    // A copy: a handler may start or stop listeners while the others hear the event.
    auto listeners = m_listeners;
    for (const Listener& listener : listeners)
        if (!listener.alive.expired())
            listener.handler(event);
}

} // namespace durak::startup
