package android.webkit;

// A platform as someone imagined it: one method more than the real one has.
public class WebView {
    public void setTurbo(boolean on) {}
}
