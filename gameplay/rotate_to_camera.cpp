/*
 * Gives the object the camera's y angle after all updates, joined with the x and z angles stored
 * at the first frame, and skips the write while nothing it depends on has changed.
 */
#include "gameplay/rotate_to_camera.h"

#include "engine/engine.h"

TQ_REGISTER(RotateToCamera);

void RotateToCamera::OnFirstFrame() {
    if (!mainCamera) mainCamera = engine().FindTagged("MainCamera");
    gameobjectRotate = transform().rotationAngles();
}

void RotateToCamera::AfterUpdates() {
    if (!mainCamera) {
        engine().log().Error(
            "Could not find Main Camra. Please add a Main Camera or set it manually for -Reflection Camera- sceneobject.");
        return;
    }
    const tq::Transform& camera = mainCamera->transform();
    tq::Transform& own = transform();
    // The two public vectors are compared as well, so a value set from outside also leads to a new
    // write.
    if (writtenFor_.get() == mainCamera.get() && !camera.ChangedSince(writtenAt_) && !own.ChangedSince(writtenAt_) &&
        gameobjectRotate == writtenRotate_ && mainCameraVector == writtenCameraVector_)
        return;  // the same inputs would write the same rotation
    mainCameraVector = camera.rotationAngles();
    own.SetRotationAngles(tq::Vec3(gameobjectRotate.x, mainCameraVector.y, gameobjectRotate.z));
    writtenFor_ = mainCamera;
    // Taken after the rotation is set; an earlier version would make this write look like a change
    // on the next frame.
    writtenAt_ = tq::Transform::LatestVersion();
    writtenRotate_ = gameobjectRotate;
    writtenCameraVector_ = mainCameraVector;
}
