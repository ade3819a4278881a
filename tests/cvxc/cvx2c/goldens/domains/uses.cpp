// C++ code reaches through the domains' types what the header declares.
inline palette_class::onEvent_ handlerOf(palette_class::onEvent event) {
  return event->predicate;
}
inline int radiusOf(palette_class::shape shape) {
  return shape->_functor == palette_class::_shape_struct::circle ? shape->circle_Radius : 0;
}
inline int widthOf(palette_class::point point) {
  return point->pnt_Field_1;
}
// A predicate declared through a predicate domain, or a synonym of one, takes the domain's arguments.
inline int compareTwice(int a, int b) {
  return palette_class::compareBy(a, b) + palette_class::compareAgain(b, a);
}
