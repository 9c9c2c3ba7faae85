// The player's choices kept on the device, applied to the devices when the program starts.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/client_app.h"
#include "core/device_prefs.h"
#include "platform/engine.h"
#include "platform/key_value_store.h"

TEST(DeviceChoices, TheStoredSoundChoiceMutesOrUnmutesTheAudioAtTheStart)
{
    struct Case {
        std::optional<int> stored;
        bool muted;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{1, false}, Case{0, true}}) {
        durak::platform::Engine engine;
        auto store = std::make_shared<durak::platform::MemoryKeyValueStore>();
        // Without a stored value the key stays absent, which must count as sound on.
        if (c.stored)
            store->set_int(durak::core::kSoundOnKey, *c.stored);
        engine.set_service<durak::platform::KeyValueStore>(store);
        // Starts from the opposite of the expected state, so a case passes only if
        // apply_device_choices sets the flag: with nothing stored the audio begins muted and must
        // end unmuted.
        engine.audio().set_muted(!c.muted);
        durak::app::apply_device_choices(engine);
        EXPECT_EQ(engine.audio().muted(), c.muted) << (c.stored ? *c.stored : -1);
    }
}
