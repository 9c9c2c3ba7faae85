/*
 * Pairs each scene index with the function that builds it, ready for loading by index.
 */
#include "scenes/scenes.h"

#include "scenes/menu_scene.h"
#include "scenes/room_scene.h"
#include "scenes/startup_scene.h"

namespace durak::scenes {

void register_scenes(platform::Engine& engine)
{
    // The builders are passed as functions, not called here.
    engine.register_scene(kStartupScene, build_startup_scene);
    engine.register_scene(kMenuScene, build_menu_scene);
    engine.register_scene(kRoomScene, build_room_scene);
}

} // namespace durak::scenes
