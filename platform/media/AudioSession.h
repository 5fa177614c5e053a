#pragma once

namespace Platform {

// The application's shared audio session: how its sounds mix with others' and whether it is active.
class AudioSession {
public:
    // Plays along with other applications' audio and follows the silent switch.
    static constexpr int kCategoryAmbient = 0;

    static AudioSession& Shared();

    int Category() const { return category_; }
    void SetCategory(int category) { category_ = category; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

private:
    int category_ = kCategoryAmbient;
    bool active_ = false;
};

}  // namespace Platform
