// The objects of one kind the services have handed out and not yet deleted,
// by address: a service refuses a pointer the engine did not hand out, as a
// stale or foreign object must never be read.
#pragma once

#include <cstddef>
#include <set>

namespace hostgdi {

template <typename Object>
class LiveObjects {
public:
    // The process's objects of this kind.
    static LiveObjects& all() {
        static LiveObjects live;
        return live;
    }

    void add(const Object* object) { objects_.insert(object); }
    void remove(const Object* object) { objects_.erase(object); }
    // The object a pointer of the driver interface stands for, when it is a
    // live one (the interface's record is its first member); else null.
    template <typename Record>
    Object* find(Record* record) const {
        return record && objects_.count(reinterpret_cast<const Object*>(record)) ? reinterpret_cast<Object*>(record)
                                                                                 : nullptr;
    }
    std::size_t size() const { return objects_.size(); }

private:
    std::set<const Object*> objects_;
};

}  // namespace hostgdi
