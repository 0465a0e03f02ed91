// The folder tree is a template; its one instance is compiled here so that the library has a body
// and mistakes in the template show up when the library builds.
#include "Common/Tree/Tree.h"

template class _Datakeeper::Ref<tag_FOLDER>;
template class _Datakeeper::Ref<NodeData<tag_FOLDER>>;
template class NodeData<tag_FOLDER>;
template class Tree<tag_FOLDER>;
