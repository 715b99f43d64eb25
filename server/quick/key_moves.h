// The moves a key makes in what has the keyboard, written once. Each entry is (Name, signal):
// Name is the value of KeyTarget::Move, and a view move's also the key router's step of that name
// (server/launcher/keys/key_router.h); signal is the attached KeyTarget's signal that a view
// handles to make it (KeyTarget.onMoveUp: …). A new move is one entry here and a row of the
// router's table; Qt's moc reads the signals out of this list as well.
//
// Kept to the preprocessor alone: the enum, the signals moc must see and the router's steps are
// all made from it.
#pragma once

// A view's moves: its list, grid or text, and the keys that step through it.
#define ORVANTA_VIEW_MOVES(X)                                                                            \
  X(MoveUp, moveUp)                                                                                      \
  X(MoveDown, moveDown)                                                                                  \
  X(MoveLeft, moveLeft)                                                                                  \
  X(MoveRight, moveRight)                                                                                \
  X(MoveSectionUp, moveSectionUp)                                                                        \
  X(MoveSectionDown, moveSectionDown)                                                                    \
  X(MovePageUp, movePageUp)                                                                              \
  X(MovePageDown, movePageDown)                                                                          \
  X(MoveFirst, moveFirst)                                                                                \
  X(MoveLast, moveLast)

// An action panel's page makes the view's moves and this one: Return on its current row.
#define ORVANTA_PAGE_MOVES(X) X(Activate, activate)

// Every move, in the order of KeyTarget::Move.
#define ORVANTA_KEY_MOVES(X) ORVANTA_VIEW_MOVES(X) ORVANTA_PAGE_MOVES(X)
