// The rider's skeleton as the skinned rider models and the pose code both
// see it: the bone order of every "RG2" rider file (its weights come one per
// bone in this order), each bone's parent, and where each bone's joint sits
// in the seated pose. The data generator writes the rider models from this
// header and the game poses them with it, so the two cannot drift apart.
//
// Coordinates are the rider upper body's frame, relative to its centre
// (+x to the rider's right, +y up, -z forward), the frame the rider models
// are drawn in. A bone turns about its joint: the pose gives each bone a
// rotation and the place its joint has moved to.
#pragma once
#include "sim/bike_table.h"

#include <cstdint>

enum RiderBone : int32_t {
    kBoneTorso,          // chest and back; joint between the shoulders
    kBonePelvis,         // hips and seat; joint between the hips
    kBoneHead,           // neck and head; joint at the neck
    kBoneUpperArmLeft,   // joint at the shoulder
    kBoneForearmLeft,    // joint at the elbow
    kBoneHandLeft,       // joint at the wrist (the grip point)
    kBoneUpperArmRight,
    kBoneForearmRight,
    kBoneHandRight,
    kBoneThighLeft,      // joint at the hip
    kBoneShinLeft,       // joint at the knee
    kBoneFootLeft,       // joint at the ankle (the foot point)
    kBoneThighRight,
    kBoneShinRight,
    kBoneFootRight,
    kRiderBoneCount
};

// The parent of each bone; -1 for the torso, the root.
constexpr int32_t kRiderBoneParent[kRiderBoneCount] = {
    -1,                                                  // torso
    kBoneTorso,                                          // pelvis
    kBoneTorso,                                          // head
    kBoneTorso, kBoneUpperArmLeft, kBoneForearmLeft,     // left arm
    kBoneTorso, kBoneUpperArmRight, kBoneForearmRight,   // right arm
    kBonePelvis, kBoneThighLeft, kBoneShinLeft,          // left leg
    kBonePelvis, kBoneThighRight, kBoneShinRight,        // right leg
};

// Names for logs, tools and the word after the bone count in the file
// header.
constexpr const char* kRiderBoneNames[kRiderBoneCount] = {
    "torso", "pelvis", "head",
    "upperarm_l", "forearm_l", "hand_l",
    "upperarm_r", "forearm_r", "hand_r",
    "thigh_l", "shin_l", "foot_l",
    "thigh_r", "shin_r", "foot_r",
};

// Where each bone's joint sits in the seated pose, from the bike table's
// skeleton points (every bike shares them): shoulders, elbows, hands, hips,
// knees and feet; the torso joint halfway between the shoulders, the
// pelvis halfway between the hips, and the neck 0.35 of the way from the
// shoulders' middle up to the head point.
inline void rider_bone_joints(const RiderSkeleton& s, float out[kRiderBoneCount][3])
{
    const int32_t side_bones[2][6] = {
        {kBoneUpperArmLeft, kBoneForearmLeft, kBoneHandLeft, kBoneThighLeft, kBoneShinLeft, kBoneFootLeft},
        {kBoneUpperArmRight, kBoneForearmRight, kBoneHandRight, kBoneThighRight, kBoneShinRight, kBoneFootRight},
    };
    for (int32_t side = 0; side < 2; side++) {
        const float* const points[6] = {s.shoulder[side], s.elbow[side], s.hand[side],
                                        s.hip[side],      s.knee[side],  s.foot[side]};
        for (int32_t k = 0; k < 6; k++)
            for (int32_t i = 0; i < 3; i++)
                out[side_bones[side][k]][i] = points[k][i];
    }
    for (int32_t i = 0; i < 3; i++) {
        out[kBoneTorso][i] = 0.5f * (s.shoulder[0][i] + s.shoulder[1][i]);
        out[kBonePelvis][i] = 0.5f * (s.hip[0][i] + s.hip[1][i]);
        out[kBoneHead][i] = out[kBoneTorso][i] + 0.35f * (s.head[i] - out[kBoneTorso][i]);
    }
}
