package android.content.res;
import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.InputStream;
import java.util.HashMap;
import java.util.Map;
public class AssetManager {
    // By their paths in the APK; a path is resolved as a file system would, so
    // one that climbs out of the assets reaches the APK's other files.
    public final Map<String, byte[]> files = new HashMap<>();
    public InputStream open(String path) throws java.io.IOException {
        byte[] b = files.get(java.nio.file.Paths.get("assets", path).normalize().toString());
        if (b == null) throw new FileNotFoundException(path);
        return new ByteArrayInputStream(b);
    }
}
