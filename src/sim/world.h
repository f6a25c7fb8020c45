// The physics world: one ODE world with gravity and the joint group that
// holds each tic's contacts.
#pragma once
#include <ode/ode.h>

struct SimWorld {
    dWorldID world;
    dJointGroupID contacts;
};

// Seconds of simulation per world step (one tic).
constexpr double kSimTicLength = 1.0 / 128.0;

extern SimWorld g_sim;

// Makes the world and its contact group, once; true when both exist. On
// failure (logged in one line) nothing is left made and g_sim stays null:
// nothing may step or add joints then, and no rider can be created.
bool sim_world_create();
// Shutdown frees the contact group before the riders and the track, and the
// world after them; destroying the world also frees a group still there.
void sim_contacts_destroy();
void sim_world_destroy();
