// The visitor of a std::visit made of lambdas, one for each alternative of the variant.
#pragma once

template <class... Visitors> struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
