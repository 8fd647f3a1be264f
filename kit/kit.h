#pragma once
// The character kit: generic third-person fighting on top of the engine.
// Each header documents its component's fields. A fighter is one object with
// a Collider, Character, Health, Actor and Arsenal, its weapons as child
// objects with a Weapon each, and a controller: PlayerInput (the player's
// hero) or EnemyBehaviour (raider: a wave enemy; escort: a support hero;
// hunter: a battle fighter). A house is a Character with `structure` set, a
// Health, an Actor and a Collider, and no controller. NameLabel and HealthBar
// add what the presentation shows of a character.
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
#include "kit/character.h"
#include "kit/enemy_behaviour.h"
#include "kit/health.h"
#include "kit/health_bar.h"
#include "kit/name_label.h"
#include "kit/player_input.h"
#include "kit/third_person_camera.h"
#include "kit/weapons.h"
#include "kit/world.h"
