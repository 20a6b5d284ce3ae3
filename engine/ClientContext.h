#pragma once
// ClientContext: the instances of one client when a program runs several clients in one process and one thread (the
// load driver runs thousands). The application has none: there every singleton of a client session — the frame loop,
// the platform and room sessions, the data modules, the web sender, the user defaults — is process-wide, as before.
//
// Such a singleton's getInstance() / shared() asks current(): null (the application, and every thread that never
// made a context current) gives the process-wide instance exactly as it always was; a current context gives that
// context's own instance, made on first use and destroyed with the context. Process-wide services that hold no
// session state (the settings, the configuration dictionary, the log, the game registry, the HTTP worker) stay shared.
//
// A program makes one context per client and makes it current (Scope) around everything it runs for that client:
// its start, its frames, its destruction. What a client's objects need later from another thread or from a poll loop
// (their frame loop, their check code) they capture while their context is current.
//
// provide() hands a context an object it does not own (the driver's socket poller): find() gives it back, null when
// none was provided; the application's code never provides anything, so find() there is always null.
//
// Destruction: the context destroys its instances latest-made first (the order a process destroys its statics in),
// with itself current, so that a destructor reaches its own client's siblings. A destructor that asks for an instance
// already destroyed gets a new one, which is destroyed in turn. Whatever else was made for the client (its bot, its
// table) must be gone before the context.
//
// Thread safety: current() is per thread. A context and its instances belong to the one thread that uses them.

#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

class ClientContext
{
public:
    ClientContext() = default;
    ~ClientContext();
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    // The context made current on this thread, or null (the application's process-wide instances).
    static ClientContext* current() noexcept { return current_; }

    // Makes `context` current on this thread until the scope ends, then restores the previous one (scopes nest).
    class Scope
    {
    public:
        explicit Scope(ClientContext& context) noexcept : previous_(current_) { current_ = &context; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ClientContext* previous_;
    };

    // This context's instance of T: made by `make` (which returns a new object) on first use, destroyed by
    // `destroy` with the context. Both are plain functions, so that a class with a private constructor and
    // destructor passes lambdas written inside its own getInstance().
    template <class T>
    T& instance(T* (*make)(), void (*destroy)(T*))
    {
        const std::size_t index = slotIndex<T>();
        if (index < slots_.size() && slots_[index].object != nullptr) {
            return *static_cast<T*>(slots_[index].object);
        }
        T* made = make();
        Slot& slot = slotAt(index);
        slot.object = made;
        slot.destroy = [made, destroy] { destroy(made); };
        made_.push_back(index);
        return *made;
    }

    // An object the context does not own, for find(); null removes it. It must outlive its use through the context.
    template <class T>
    void provide(T* object)
    {
        Slot& slot = slotAt(slotIndex<T>());
        slot.object = object;
        slot.destroy = nullptr;
    }

    // The instance of T this context holds (made or provided), or null.
    template <class T>
    T* find() const
    {
        const std::size_t index = slotIndex<T>();
        return index < slots_.size() ? static_cast<T*>(slots_[index].object) : nullptr;
    }

    // Instances made in this context and not yet destroyed.
    std::size_t instanceCount() const;

private:
    struct Slot
    {
        void* object = nullptr;
        std::function<void()> destroy; // empty for a provided object
    };

    // One index per type, the same in every context, given out on first use.
    template <class T>
    static std::size_t slotIndex()
    {
        static const std::size_t index = nextSlotIndex();
        return index;
    }
    static std::size_t nextSlotIndex();
    Slot& slotAt(std::size_t index);

    static inline thread_local ClientContext* current_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<std::size_t> made_; // slot indices in the order their instances were made
};

} // namespace engine
