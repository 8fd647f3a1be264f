#pragma once
// The character kit: generic third-person fighting on top of the engine.
// Usage for scene authors (fields, expected objects, how to build an enemy,
// hero, house or support hero): /work/briefs/kit-usage.md, and each header.
//
//   Character       body: ground, gravity, turning, pushes, death entry
//   Health          health, maximum, regeneration, hits
//   Actor           side number (different sides are enemies)
//   Weapon/Arsenal  melee, pistol, large gun; hit-scan shots
//   EnemyBehaviour  raider (wave enemy), escort (support hero), hunter (battle fighter)
//   PlayerInput     the player's character from the input layer
//   ThirdPersonCamera  follow camera with aiming zoom
//   NameLabel, HealthBar
//   World           per-scene grid and targeting (automatic)
#include "kit/actor.h"
#include "kit/behaviour.h"
#include "kit/camera.h"
#include "kit/character.h"
#include "kit/health.h"
#include "kit/health_bar.h"
#include "kit/name_label.h"
#include "kit/player_input.h"
#include "kit/weapons.h"
#include "kit/world.h"
