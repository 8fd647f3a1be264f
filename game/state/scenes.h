#pragma once
// Scene names the code fixes. Others (the two wave-defence match scenes, the
// score board's targets) come from scene data.
namespace dw::scenes {
inline constexpr const char* intro = "intro";  // the first scene of the game
inline constexpr const char* menu = "menu";
inline constexpr const char* loadmenu = "loadmenu";
inline constexpr const char* loadmenu2 = "loadmenu2";
inline constexpr const char* loadgame0 = "loadgame0";
inline constexpr const char* loadgame1 = "loadgame1";
inline constexpr const char* voo = "voo";
inline constexpr const char* gameplay = "gameplay";
inline constexpr const char* gameplayzombie = "gameplayzombie";
inline constexpr const char* rank = "rank";
}  // namespace dw::scenes
