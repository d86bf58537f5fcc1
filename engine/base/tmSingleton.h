#pragma once
#include <memory>

// A process-wide instance created on first use and destroyed at exit.
template <class T>
class tmSingleton
{
public:
    static T& Instance()
    {
        static T s_instance;
        return s_instance;
    }

protected:
    tmSingleton() = default;
    ~tmSingleton() = default;
};

// A process-wide instance of an engine class that the game may replace by a
// class derived from it. The game registers its factory (tmSingletonGD) before
// the first use; without one the engine class itself is created.
template <class T>
class tmSingletonGI
{
public:
    using tFactory = std::unique_ptr<T> (*)();

    static T& Instance()
    {
        std::unique_ptr<T>& instance = Storage();
        if (!instance) {
            instance = Factory() ? Factory()() : std::unique_ptr<T>(new T());
        }
        return *instance;
    }

    static bool HasInstance() { return Storage() != nullptr; }

    // Destroys the instance; the next Instance() creates a fresh one.
    static void DestroyInstance() { Storage().reset(); }

    static void SetFactory(tFactory factory) { Factory() = factory; }

protected:
    tmSingletonGI() = default;
    virtual ~tmSingletonGI() = default;

private:
    static std::unique_ptr<T>& Storage()
    {
        static std::unique_ptr<T> s_instance;
        return s_instance;
    }
    static tFactory& Factory()
    {
        static tFactory s_factory = nullptr;
        return s_factory;
    }
};

// Registers the game class G as the instance of the engine singleton E.
template <class G, class E>
class tmSingletonGD
{
public:
    static void Register()
    {
        E::SetFactory([]() -> std::unique_ptr<E> { return std::unique_ptr<E>(new G()); });
    }
    static G& Instance() { return static_cast<G&>(E::Instance()); }
};
