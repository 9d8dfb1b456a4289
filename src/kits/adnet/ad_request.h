#pragma once
// A request for an ad, made from a fresh builder with nothing added: the default request.

namespace rb::adnet {

struct AdRequest {
    class Builder {
    public:
        AdRequest build() const { return {}; }
    };
};

}  // namespace rb::adnet
