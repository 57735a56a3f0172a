// The player's answer on the consent form or the data settings is two flags of the services: the
// ad consent and the analytics switch. While a ConsentAnswer lives, the flags change at once for
// every reader but are stored together, in one write, when the last one ends, so a kill between
// the two never keeps half an answer. The write reaches the disk before the answer returns.
#pragma once

class ConsentAnswer {
public:
    ConsentAnswer();
    ~ConsentAnswer();
    ConsentAnswer(const ConsentAnswer&) = delete;
    ConsentAnswer& operator=(const ConsentAnswer&) = delete;
};
