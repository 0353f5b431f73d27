#include "gameplay/rotate_to_camera.h"

#include "engine/engine.h"

TQ_REGISTER(RotateToCamera);

void RotateToCamera::Start() {
    if (!mainCamera) mainCamera = tq::Engine::Current().FindWithTag("MainCamera");
    gameobjectRotate = transform().eulerAngles();
}

void RotateToCamera::LateUpdate() {
    if (!mainCamera) {
        tq::Debug::LogError(
            "Could not find Main Camra. Please add a Main Camera or set it manually for -Reflection Camera- gameobject.");
        return;
    }
    mainCameraVector = mainCamera->transform().eulerAngles();
    transform().SetEulerAngles(tq::Vec3(gameobjectRotate.x, mainCameraVector.y, gameobjectRotate.z));
}
