#pragma once
// Weak handles. A controller keeps view elements and other objects through a Ref, which reads as
// empty once its object has been destroyed, so "if it exists" is a plain test and nothing dangles
// after a scene change.

#include <memory>

namespace durak::platform {

// Base of everything a Ref can point at: a token that dies with the object.
class Tracked {
public:
    Tracked() = default;
    // A copy is a new object with its own life.
    Tracked(const Tracked&) : Tracked() {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() = default;

    std::weak_ptr<const void> life_token() const { return m_life; }

private:
    std::shared_ptr<const char> m_life = std::make_shared<const char>('\0');
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object)
    {
        if (object) {
            m_token = static_cast<const Tracked*>(object)->life_token();
            m_object = object;
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get()))
    {
    }

    // The object, or nullptr once it has been destroyed.
    T* get() const { return m_token.expired() ? nullptr : m_object; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::weak_ptr<const void> m_token;
    T* m_object = nullptr;
};

} // namespace durak::platform
