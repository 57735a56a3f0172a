/*
 * Contact with a car that has a CarCompositor starts a one-time sequence: the handler remembers
 * the compositor and tweens the car to the platform, and the tween's completion starts the routine
 * that sets out passengers and then reports the win. Scene references are held as Refs and tested
 * again before use, since the steps run over several seconds. The diamond total lives in
 * PlayerPrefsWrapper; the label is only redrawn from it, so each payment is stored first and shown
 * second.
 */
#include "track/Finish.h"

#include <string>

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "assembly/CharacterSpawner.h"
#include "car/CarMovement.h"
#include "flow/GameMonitor.h"
#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "storage/PlayerPrefsWrapper.h"
#include "track/Character.h"

void Finish::OnStart() {
    if (_diamondsCanvas) _diamondsCanvas->SetActive(false);
}

void Finish::UpdateDiaamondsCount() {
    if (_diamondsCount) _diamondsCount->SetText(std::to_string(PlayerPrefsWrapper::Diamonds()));
}

void Finish::OnTriggerContact(Collider& other) {
    if (_diamondsCanvas) _diamondsCanvas->SetActive(true);
    UpdateDiaamondsCount();
    SceneObject& car = other.Owner();
    auto* compositor = car.GetComponent<CarCompositor>();
    if (!compositor) return;
    // A second entry of the car (a bounce, or a second collider) would pay the passengers and
    // win the level twice: the sequence runs once per level.
    if (_sequenceStarted) return;
    _sequenceStarted = true;
    compositor->ReturnCameraOffsets();
    _carCompos = compositor;
    if (auto* movement = car.GetComponent<CarMovement>()) movement->SetInteractable(false);
    Transform& ct = car.GetTransform();
    // Without a platform the car's own position is the target, so the tween still runs and its
    // completion still starts the passengers.
    Vec3 platform = _ploshadkaTranform ? _ploshadkaTranform->Position() : ct.Position();
    Ref<Finish> self(this);
    Tween::Position(ct, Vec3(platform.x, ct.Position().y, platform.z), 1.5f).OnComplete([self] {
        if (Finish* finish = self.Get()) finish->StartRoutine(finish->SpawnCharactersCourutine());
    });
    Tween::Rotation(ct, math::Euler(0, 330, 0), 1.0f);
    if (_ploshadkaTranform) {
        for (Transform* child : _ploshadkaTranform->Children()) {
            if (auto* effect = child->Owner().GetComponent<ParticleEffect>()) effect->Play();
        }
    }
}

Routine Finish::SpawnCharactersCourutine() {
    int setOut = 0;
    // The total is read again on each pass. If the car disappears the loop ends early, yet the win
    // still follows. With three passengers the waits add up to 3 * 0.15 + 2 = 2.45 seconds.
    while (_carCompos && setOut < _carCompos->TotalCaharcters()) {
        SpawnCharacter();
        co_await WaitSeconds(0.15f);
        setOut += 1;
    }
    co_await WaitSeconds(2.0f);
    // The win card shows what the level earned; on a short screen its ribbon would cover this count.
    if (_diamondsCanvas) _diamondsCanvas->SetActive(false);
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->Win();
}

void Finish::SpawnCharacter() {
    // Paid before anything is instantiated, so a passenger counts even when there is no template
    // to show.
    PlayerPrefsWrapper::SetDiamonds(PlayerPrefsWrapper::Diamonds() + 1);
    UpdateDiaamondsCount();
    Vec3 corner = _pedestalParentTr ? _pedestalParentTr->Position() : GetTransform().Position();
    float x = Random::Range(corner.x, corner.x + 4.0f);
    float z = Random::Range(corner.z, corner.z + 1.0f);
    if (!_characterPrefab.empty()) {
        int count = static_cast<int>(_characterPrefab.size());
        int index = count > 1 ? Random::Range(0, count - 1) : 0;
        SceneObject* character =
            Instantiate(_characterPrefab[static_cast<size_t>(index)], Vec3(x, corner.y, z), math::Euler(0, 180, 0));
        if (character) {
            Transform& t = character->GetTransform();
            t.SetLocalScale(Vec3(0.5f, 0.5f, 0.5f));
            t.SetParent(&GetTransform(), true);
            // Read after parenting, so the pulse ends at the local scale held under the new
            // parent: a scale of 0.5 swells to 0.675 and returns.
            Vec3 s = t.LocalScale();
            Ref<Transform> held(&t);
            Tween::LocalScale(t, s * 1.35f, 0.15f).OnComplete([held, s] {
                if (Transform* tr = held.Get()) Tween::LocalScale(*tr, s, 0.15f);
            });
            if (auto* money = character->GetComponent<Character>()) money->Money();
            if (auto* animator = character->GetComponentInChildren<Animator>(true)) {
                animator->Play("Dance", 0, Random::Range(0.0f, 1.0f));
            }
        }
    }
    if (!_carCompos || !_carCompos->Decompositor()) return;
    auto& parts = _carCompos->Decompositor()->AllOpennedPartsFromAllCar();
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        SceneObject* part = it->Get();
        if (part && part->GetComponent<CharacterSpawner>()) {
            Destroy(part);
            // Erased from the list as well as destroyed, so the next passenger takes a different
            // part. Erasing invalidates the iterator, hence the immediate return.
            parts.erase(it);
            return;
        }
    }
}
